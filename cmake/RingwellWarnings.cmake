# Warnings are errors in our own code; other people's headers come in as system headers.
add_library(ringwell_warnings INTERFACE)
target_compile_options(ringwell_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough -Werror)
