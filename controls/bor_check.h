// BorCheck: a 3-D check box whose state only the program sets.
#pragma once

#include <QAbstractButton>

namespace zv::controls {

// A click or Space reports itself (clicked) and leaves the state alone; the box shows exactly
// what setChecked last set.
class BorCheck : public QAbstractButton {
  public:
    static constexpr int kBoxSize = 13;
    static constexpr int kTextGap = 5;

    explicit BorCheck(QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintBox(class QPainter& painter, const QRect& box) const;
};

}  // namespace zv::controls
