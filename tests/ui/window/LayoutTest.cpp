// The window as loaded: every control of the layout with its type, place, text and
// start value, before any handler has run.
#include "ui/window/TForm1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kNoSize = -1; // labels size themselves to their text

struct TControl {
    const char* name;
    const char* className;
    const char* parent;
    int x, y, width, height;
    const char* text; // nullptr: no text to check
};

const TControl kControls[] = {
    {"Button_Configure", "QPushButton", "ClientArea", 20, 20, 92, 30, "Reload"},
    {"RadioGroupLED", "TRadioGroup", "ClientArea", 20, 90, 119, 90, nullptr},
    {"CheckVDD", "QCheckBox", "ClientArea", 20, 197, 99, 21, "VDD"},
    {"SpinEditVDD", "TSpinEdit", "ClientArea", 20, 226, 70, 22, "3000"},
    {"StaticTextmV", "QLabel", "ClientArea", 98, 236, kNoSize, kNoSize, "mV"},
    {"Bevel1", "QFrame", "ClientArea", 23, 266, 106, 4, nullptr},
    {"CheckVpp", "QCheckBox", "ClientArea", 20, 276, 90, 21, "VPP"},
    {"SpinEditVpp", "TSpinEdit", "ClientArea", 20, 305, 70, 22, "5000"},
    {"StaticTextmV1", "QLabel", "ClientArea", 98, 315, kNoSize, kNoSize, "mV"},
    {"Bevel2", "QFrame", "ClientArea", 20, 346, 108, 4, nullptr},
    {"CheckWaves", "QCheckBox", "ClientArea", 20, 354, 119, 21, "Generate waves"},
    {"StaticTextSN", "QLabel", "ClientArea", 142, 30, kNoSize, kNoSize, "ZORVA SN: "},
    {"StaticTextError", "QLabel", "ClientArea", 142, 49, kNoSize, kNoSize, "Error:"},
    {"StaticTextButton", "QLabel", "ClientArea", 142, 69, kNoSize, kNoSize, "Button: not pressed"},
    {"StaticTextReadVDD", "QLabel", "ClientArea", 345, 30, kNoSize, kNoSize, "VDD:"},
    {"StaticTextReadVPP", "QLabel", "ClientArea", 345, 49, kNoSize, kNoSize, "VPP:"},
    {"StaticTextReadCVPP", "QLabel", "ClientArea", 345, 69, kNoSize, kNoSize, "CVPP:"},
    {"Panel1", "QFrame", "ClientArea", 142, 95, 315, 287, nullptr},
    {"StaticText3", "QLabel", "ClientArea", 20, 394, kNoSize, kNoSize,
     "Internal VDD must be switched on or external supply voltage"},
    {"StaticText4", "QLabel", "ClientArea", 20, 414, kNoSize, kNoSize,
     "must be connected or there will be nothing on the pins!"},
    {"StaticText2", "QLabel", "Panel1", 39, 20, kNoSize, kNoSize, "Read, Output"},
    {"StaticText1", "QLabel", "Panel1", 148, 20, kNoSize, kNoSize, "None/Pull Down/Pull Up"},
};

struct TPinRowLayout {
    char pin;
    int rowTop;
    int labelTop;
    const char* panel;
};

const TPinRowLayout kPinRows[] = {
    {'D', 39, 49, "Panel9"},   {'C', 69, 79, "Panel8"},   {'I', 98, 108, "Panel2"},
    {'L', 128, 138, "Panel3"}, {'P', 158, 167, "Panel4"}, {'R', 187, 197, "Panel5"},
    {'S', 217, 226, "Panel6"}, {'T', 246, 256, "Panel7"},
};

// Font pixel heights of the layout; every other control has 14.
const std::pair<const char*, int> kFontSizes[] = {
    {"Button_Configure", 15}, {"RadioGroupLED", 15},    {"SpinEditVDD", 15}, {"SpinEditVpp", 15},
    {"StaticTextSN", 15},     {"StaticTextError", 15},  {"StaticText3", 15}, {"StaticText4", 15},
    {"CheckVDD", 14},         {"StaticTextButton", 14}, {"ComboBoxD", 14},   {"StaticText1", 14},
};

class UiLayout : public ::testing::Test {
  protected:
    int Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * factor)); }
    QWidget* Find(const QString& name) const { return form.findChild<QWidget*>(name); }
    void ExpectControl(const TControl& c) const {
        SCOPED_TRACE(c.name);
        QWidget* w = Find(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
        // The window's own controls stand in its client area, below the menu bar.
        const QPoint origin = w->parentWidget() == &form ? form.ClientArea().topLeft() : QPoint();
        EXPECT_EQ(w->pos() - origin, QPoint(Scaled(c.x), Scaled(c.y)));
        if (c.width != kNoSize) {
            EXPECT_EQ(w->size(), QSize(Scaled(c.width), Scaled(c.height)));
        }
        if (c.text) {
            EXPECT_EQ(w->property("text").toString(), c.text);
        }
    }
    // The text would be shown whole in the control's width.
    void ExpectFits(const char* name, const QString& text) const {
        QWidget* w = Find(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text), w->width())
            << name << ": \"" << text.toStdString() << "\"";
    }

    TForm1 form;
    const double factor = form.logicalDpiY() / 120.0;
};

TEST_F(UiLayout, WindowControlsAndPanelHeadings) {
    for (const TControl& c : kControls)
        ExpectControl(c);
}

TEST_F(UiLayout, PinRows) {
    for (const TPinRowLayout& row : kPinRows) {
        const QString pin(QChar::fromLatin1(row.pin));
        const QByteArray labelName = ("StaticText" + pin).toLatin1();
        const QByteArray labelText = ("Pin " + pin + ":").toLatin1();
        ExpectControl({labelName.constData(), "QLabel", "Panel1", 10, row.labelTop, kNoSize,
                       kNoSize, labelText.constData()});
        const QByteArray comboName = ("ComboBox" + pin).toLatin1();
        ExpectControl(
            {comboName.constData(), "QComboBox", "Panel1", 79, row.rowTop, 60, 24, nullptr});
        auto* combo = form.findChild<QComboBox*>(comboName);
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable()) << "pick-only";
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), "Z");
        EXPECT_EQ(combo->itemText(1), "0");
        EXPECT_EQ(combo->itemText(2), "1");
        EXPECT_EQ(combo->currentIndex(), 0);

        QWidget* panel = Find(row.panel);
        ASSERT_NE(panel, nullptr) << row.panel;
        EXPECT_STREQ(panel->metaObject()->className(), "QFrame");
        EXPECT_EQ(static_cast<QFrame*>(panel)->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(panel->pos(), QPoint(Scaled(158), Scaled(row.rowTop)));
        EXPECT_EQ(panel->width(), Scaled(119));
        const std::pair<const char*, int> radios[] = {
            {"PullNone", 10}, {"PullD", 49}, {"PullU", 89}};
        for (const auto& [suffix, left] : radios) {
            const QString name = "Radio" + pin + suffix;
            auto* radio = form.findChild<QRadioButton*>(name);
            ASSERT_NE(radio, nullptr) << name.toStdString();
            EXPECT_EQ(radio->parentWidget(), panel) << name.toStdString();
            EXPECT_EQ(radio->pos(), QPoint(Scaled(left), Scaled(10))) << name.toStdString();
            EXPECT_TRUE(radio->text().isEmpty());
            EXPECT_EQ(radio->isChecked(), QString(suffix) == "PullNone") << name.toStdString();
            EXPECT_TRUE(radio->autoExclusive());
        }
    }
}

TEST_F(UiLayout, Window) {
    EXPECT_EQ(form.objectName(), "TForm1");
    EXPECT_EQ(form.windowTitle(), "ZORVA tester");
    // The layout's client area lies below the menu bar, which spans the window.
    const QRect client = form.ClientArea();
    EXPECT_EQ(client.size(), QSize(Scaled(479), Scaled(437)));
    ASSERT_NE(form.MenuBar(), nullptr);
    EXPECT_EQ(form.MenuBar()->geometry(), QRect(0, 0, client.width(), client.top()));
    EXPECT_GT(client.top(), 0);
    // As large as the layout needs, where the screen allows (this one does).
    EXPECT_EQ(form.maximumSize(), QSize(client.width(), client.top() + client.height()));
    EXPECT_EQ(form.size(), form.maximumSize());
    // The off-screen test screen is 800 by 800: the window, 383 px wide at its 96 dpi,
    // does not fit at the design position 463,251 and moves left until it does.
    const QRect available = form.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " in "
        << available.width() << "x" << available.height();
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.testAttribute(Qt::WA_DeleteOnClose))
        << "the window outlives its close inside the wave loop";
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(236, 233, 216));
}

// On any screen and at any scale the window is wholly on the screen, and every control
// can be brought into view: where the layout is larger than the screen (scale 2 on this
// 800x800 screen), its area scrolls below the menu bar.
TEST_F(UiLayout, EveryControlCanBeReachedOnTheScreen) {
    form.show();
    QCoreApplication::processEvents();
    const QRect available = form.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    auto* scroll = form.findChild<QScrollArea*>("ClientScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), form.LayoutArea());
    const QRect view(scroll->viewport()->mapTo(&form, QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(form.ClientArea().contains(view));
    int controls = 0;
    for (QWidget* control : form.LayoutArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        ++controls;
        scroll->ensureWidgetVisible(control, 0, 0);
        // Whole, or as much of it as the view holds (a line wider than the view).
        const QRect shown(control->mapTo(&form, QPoint(0, 0)), control->size());
        EXPECT_EQ(shown.intersected(view).size(), control->size().boundedTo(view.size()))
            << control->objectName().toStdString() << " cannot be scrolled into view";
    }
    EXPECT_GE(controls, 20);
    form.hide();
}

TEST_F(UiLayout, StartValues) {
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());
    EXPECT_FALSE(form.ui.CheckVpp->isChecked());
    EXPECT_FALSE(form.ui.CheckWaves->isChecked());

    const TRadioGroup* led = form.ui.RadioGroupLED;
    EXPECT_EQ(led->title(), "LED");
    EXPECT_EQ(led->Items(), QStringList({"None", "Yellow", "Red"}));
    EXPECT_EQ(led->ItemIndex(), 0);

    struct TSpinCase {
        const TSpinEdit* spin;
        int min, max, increment, value, maxLength;
    };
    for (const TSpinCase& c : {TSpinCase{form.ui.SpinEditVDD, 1800, 5500, 100, 3000, 4},
                               TSpinCase{form.ui.SpinEditVpp, 5000, 20000, 100, 5000, 5}}) {
        SCOPED_TRACE(c.spin->objectName().toStdString());
        EXPECT_EQ(c.spin->MinValue(), c.min);
        EXPECT_EQ(c.spin->MaxValue(), c.max);
        EXPECT_EQ(c.spin->Increment(), c.increment);
        EXPECT_EQ(c.spin->Level(), c.value);
        EXPECT_EQ(c.spin->MaxLength(), c.maxLength);
        EXPECT_EQ(c.spin->palette().color(QPalette::Base), QColor(Qt::white));
    }

    EXPECT_TRUE(form.ui.StaticTextError->isHidden());
    EXPECT_EQ(form.ui.StaticTextError->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(form.ui.ComboBoxD->palette().color(QPalette::Base), QColor(Qt::white));

    EXPECT_EQ(form.ui.StaticTextReadVDD->toolTip(), "Supply voltage measured on the VDD pin.");
    EXPECT_EQ(form.ui.StaticTextReadVPP->toolTip(), "Internal VPP voltage.");
    EXPECT_EQ(form.ui.StaticTextReadCVPP->toolTip(),
              "Internally measured current from the VPP power supply.");

    ASSERT_NE(form.Timer1, nullptr);
    EXPECT_EQ(form.Timer1->objectName(), "Timer1");
    EXPECT_EQ(form.Timer1->interval(), 100);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer1->isSingleShot());
}

TEST_F(UiLayout, Fonts) {
    for (const auto& [name, pixels] : kFontSizes)
        EXPECT_EQ(Find(name)->font().pixelSize(), Scaled(pixels)) << name;
    for (const char* name : {"StaticTextError", "StaticText3", "StaticText4"})
        EXPECT_TRUE(Find(name)->font().bold()) << name;
    for (const char* name : {"StaticTextSN", "CheckVDD", "StaticTextButton"})
        EXPECT_FALSE(Find(name)->font().bold()) << name;
}

// Also the longest texts the program puts into each label.
TEST_F(UiLayout, NoTextIsCut) {
    const std::pair<const char*, const char*> texts[] = {
        {"StaticTextSN", "ZORVA SN: Not connected"},
        {"StaticTextSN", "ZORVA SN: FFFFFF"},
        {"StaticTextError", "Error: VDD overvoltage!"},
        {"StaticTextError", "Error: VPP overcurrent!"},
        {"StaticTextButton", "Button: not pressed "},
        {"StaticTextReadVDD", "VDD: -10.00 V"},
        {"StaticTextReadVPP", "VPP: -20.00 V"},
        {"StaticTextReadCVPP", "CVPP: -999.90 mA"},
        {"StaticText3", "Internal VDD must be switched on or external supply voltage"},
        {"StaticText4", "must be connected or there will be nothing on the pins!"},
        {"StaticText2", "Read, Output"},
        {"StaticText1", "None/Pull Down/Pull Up"},
        {"StaticTextD", "Pin D: 0"},
        {"StaticTextmV", "mV"},
        {"StaticTextmV1", "mV"},
    };
    for (const auto& [name, text] : texts)
        ExpectFits(name, text);
    for (const char* name : {"CheckVDD", "CheckVpp", "CheckWaves"})
        EXPECT_LE(Find(name)->sizeHint().width(), Find(name)->width()) << name;
    QWidget* reload = Find("Button_Configure");
    EXPECT_LT(QFontMetrics(reload->font()).horizontalAdvance("Reload"), reload->width() - 8);
}

// A caption as it appears in its parent: where its text starts and how far its ink
// reaches, in the parent's coordinates.
struct TCaption {
    QWidget* widget;
    QString text;
    QRect ink;
};

// Every label, check box and radio button with a caption in the window itself, with
// each text it shows (a label's present text and the texts the layout says it will
// show), as the shown window lays them out.
// The layout's texts (not the menu bar's, nor a window of its own such as History).
std::vector<TCaption> Captions(TForm1& form) {
    form.show();
    std::vector<TCaption> captions;
    for (QWidget* w : form.LayoutArea()->findChildren<QWidget*>()) {
        if (w->window() != &form)
            continue;
        QStringList texts;
        int textLeft = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts = label->property("layoutTexts").toStringList();
            texts << label->text();
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            const QString text = w->property("text").toString();
            if (!text.isEmpty())
                texts << text;
            QStyleOptionButton option;
            option.initFrom(w);
            option.text = text;
            const auto contents = qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                                : QStyle::SE_RadioButtonContents;
            textLeft = w->style()->subElementRect(contents, &option, w).left();
        }
        for (const QString& text : texts) {
            const QRect ink = QFontMetrics(w->font()).boundingRect(text);
            captions.push_back({w, text,
                                QRect(w->x() + textLeft + ink.left(), w->y(), ink.width(),
                                      QFontMetrics(w->font()).height())});
        }
    }
    return captions;
}

std::string Describe(const TCaption& c) {
    return c.widget->objectName().toStdString() + " \"" + c.text.toStdString() + "\"";
}

// In the font actually in use: each text within its control, each control's text
// within its parent (the window or a panel), and each text a full line high.
TEST_F(UiLayout, NoCaptionIsClipped) {
    for (const TCaption& c : Captions(form)) {
        const QFontMetrics metrics(c.widget->font());
        const bool label = qobject_cast<QLabel*>(c.widget) != nullptr;
        const int needed = label ? metrics.horizontalAdvance(c.text) : c.widget->sizeHint().width();
        EXPECT_LE(needed, c.widget->width()) << Describe(c);
        EXPECT_LE(metrics.height(), c.widget->height()) << Describe(c);
        const QWidget* parent = c.widget->parentWidget();
        int room = parent->width();
        if (auto* frame = qobject_cast<const QFrame*>(parent))
            room -= frame->frameWidth();
        EXPECT_LE(c.widget->x() + needed, room) << Describe(c) << " in " << parent->objectName().toStdString();
    }
}

// No text runs into another's ink, or into another control of its parent (a label's
// box is transparent; only its ink counts).
TEST_F(UiLayout, TextsRunIntoNothing) {
    const std::vector<TCaption> captions = Captions(form);
    for (const TCaption& a : captions) {
        for (const TCaption& b : captions) {
            if (a.widget != b.widget && a.widget->parentWidget() == b.widget->parentWidget()) {
                EXPECT_FALSE(a.ink.intersects(b.ink)) << Describe(a) << " and " << Describe(b);
            }
        }
        for (QWidget* other :
             a.widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != a.widget && !qobject_cast<QLabel*>(other)) {
                EXPECT_FALSE(a.ink.intersects(other->geometry()))
                    << Describe(a) << " and " << other->objectName().toStdString();
            }
        }
    }
}

// The layout is checked in the font the test run asks for: Liberation Sans when it is
// installed, the default sans when a font configuration hides it.
TEST_F(UiLayout, LaidOutInTheFontOfThisRun) {
    const char* expected = std::getenv("ZORVA_TEST_LAYOUT_FONT");
    const std::string family = expected ? expected : "Liberation Sans";
    for (const char* name : {"StaticText3", "CheckWaves", "StaticTextSN", "StaticTextD"})
        EXPECT_EQ(QFontInfo(Find(name)->font()).family().toStdString(), family) << name;
}

} // namespace
