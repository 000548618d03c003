// The entry of every test program: it runs in a scratch folder, and so do the settings and data that it reads.
#include <gmock/gmock.h>

#include <cstdlib>

#include "tests/support/scratch_folder.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const kx::test::ScratchFolder home;
    setenv("XDG_CONFIG_HOME", home.path("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.path("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", home.path("cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    // Nor does a test open windows or type keys on the desktop of whoever runs it.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return RUN_ALL_TESTS();
}
