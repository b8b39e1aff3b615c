// Icons at the Qt edge: the layer's .ico bytes as a QIcon, decoded by the
// layer's own reader (no image-format plugin), every size in the file.
#pragma once

#include <QIcon>

#include <string>

namespace vcl {

// A null QIcon when the bytes hold no picture that can be read.
QIcon IconFromFile(const std::string& icoFile);

}  // namespace vcl
