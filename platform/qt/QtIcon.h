// Icons at the Qt edge: the layer's .ico bytes as a QIcon, decoded by the
// layer's own reader (no image-format plugin), every size in the file.
#pragma once

#include <QIcon>

#include <string>

namespace vcl {

// The bytes are a picture the layer has read already (a description's
// icons are checked as they are read); no bytes make a null QIcon.
QIcon IconFromFile(const std::string& icoFile);

}  // namespace vcl
