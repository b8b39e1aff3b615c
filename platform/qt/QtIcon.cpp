/*
 * Builds a QIcon by adding each image the reader decodes as its own pixmap.
 */
#include "platform/qt/QtIcon.h"

#include "platform/IconFile.h"

#include <QImage>
#include <QPixmap>

namespace vcl {

QIcon IconFromFile(const std::string& icoFile)
{
    QIcon icon;
    if (icoFile.empty())
        return icon;
    for (const IconImage& image : ReadIconFile(icoFile)) {
        // The view only borrows Argb, read as packed rows from the top, so the pixmap is made from
        // a deep copy.
        const QImage view(reinterpret_cast<const uchar*>(image.Argb.data()), image.Width, image.Height,
                          QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(view.copy()));
    }
    return icon;
}

}  // namespace vcl
