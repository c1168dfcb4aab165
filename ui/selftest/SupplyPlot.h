#pragma once
// The self-test's supply checks as a picture: for VDD and for VPP, the level measured
// against the level set, with each check's window of acceptance and the ideal line.
#include "link/SelfTester.h"

#include <QWidget>

#include <vector>

struct TSupplyPoint {
    double setVolts;
    double measuredVolts; // NaN when not measured
    double lowVolts;
    double highVolts;
    TVerdict verdict;
};

// The supply's checks in the order they ran.
std::vector<TSupplyPoint> SupplyPoints(const TSelfTestResult& result, TSupply supply);

class TSupplyPlot : public QWidget {
    Q_OBJECT

public:
    explicit TSupplyPlot(QWidget* parent = nullptr);
    void SetResult(const TSelfTestResult& result);
    const std::vector<TSupplyPoint>& Points(TSupply supply) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TSupplyPoint> vdd_;
    std::vector<TSupplyPoint> vpp_;
};
