// The application icon from the program's resources.
#include "platform/qt/process/application_icon.h"

#include <QString>

// Resources linked from a static library must be registered by hand.
static void InitAppIconResources() {
    Q_INIT_RESOURCE(app_icon);
}

namespace zv::qt {

QIcon ApplicationIcon() {
    static const bool initialised = (InitAppIconResources(), true);
    (void)initialised;
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/app/%1.png").arg(side), QSize(side, side));
    }
    return icon;
}

}  // namespace zv::qt
