// BorShade: frames, dividing lines and raised panels; decoration only.
#pragma once

#include <QWidget>
#include <cstdint>

namespace zv::controls {

// Never takes the focus and lets mouse presses through to the dialog beneath.
class BorShade : public QWidget {
  public:
    BorShade(QWidget* parent, std::uint32_t style);
    QSize sizeHint() const override { return {32, 8}; }

    void SetCaption(const QString& caption) {
        caption_ = caption;
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintGroup(class QPainter& painter, bool raised) const;
    void PaintDip(QPainter& painter) const;

    std::uint32_t style_;
    QString caption_;
};

}  // namespace zv::controls
