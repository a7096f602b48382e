// The icons embedded from resources/icons.
#include "platform/qt/icons.h"

#include <QString>

// Resources linked from a static library must be registered by hand.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace zv::qt {

QPixmap IconPixmap(int number) {
    static const bool initialised = (InitIconResources(), true);
    (void)initialised;
    return QPixmap(QStringLiteral(":/icons/%1.png").arg(number));
}

}  // namespace zv::qt
