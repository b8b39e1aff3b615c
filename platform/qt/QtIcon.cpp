#include "platform/qt/QtIcon.h"

#include "platform/IconFile.h"

#include <QImage>
#include <QPixmap>

namespace vcl {

QIcon IconFromFile(const std::string& icoFile)
{
    QIcon icon;
    try {
        for (const IconImage& image : ReadIconFile(icoFile)) {
            const QImage view(reinterpret_cast<const uchar*>(image.Argb.data()), image.Width, image.Height,
                              QImage::Format_ARGB32);
            icon.addPixmap(QPixmap::fromImage(view.copy()));
        }
    } catch (const EInvalidGraphic&) {
        return {};
    }
    return icon;
}

}  // namespace vcl
