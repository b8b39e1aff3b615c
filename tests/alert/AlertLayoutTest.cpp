// The alert window's layout on screens of different sizes.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

namespace {

}  // namespace
