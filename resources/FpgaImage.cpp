#include "resources/FpgaImage.h"

#include <QByteArray>
#include <QFile>

// Outside any namespace, as the resource initialiser's declaration requires.
void RegisterFpgaImage() {
    Q_INIT_RESOURCE(fpga_image);
}

namespace {
// The image lives in a static library whose own initialiser the linker may drop.
const bool kFpgaImageRegistered = (RegisterFpgaImage(), true);
} // namespace

std::optional<std::vector<uint8_t>> BuiltInFpgaImage() {
    QFile file(QStringLiteral(":/TALVBIN"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
