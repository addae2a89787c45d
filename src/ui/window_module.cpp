// The entry of the window module, through which the program reaches the toolkit once it needs a window.
#include "ui/window_toolkit.h"

extern "C" __attribute__((visibility("default"))) ringwell::IWindowToolkit* RingwellWindowToolkit() {
    return &ringwell::WindowToolkit();
}
