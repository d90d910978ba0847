// Loads the driver library the way a driver manager does (dlopen, RTLD_NOW) and reports
// which Arrow library came with it. Exit status 0 when the library and all of its
// dependencies resolved.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

static int ReportLoaded(dl_phdr_info* info, size_t, void* found)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libarrow.so")) {
        std::printf("  with %s\n", info->dlpi_name);
        *static_cast<bool*>(found) = true;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path to libQuarventisODBC32.so>\n", argv[0]);
        return 2;
    }
    void* driver = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!driver) {
        std::fprintf(stderr, "cannot load the driver: %s\n", dlerror());
        return 1;
    }
    std::printf("driver loaded: %s\n", argv[1]);
    bool arrow = false;
    dl_iterate_phdr(ReportLoaded, &arrow);
    if (!arrow) {
        std::fprintf(stderr, "the driver did not bring its Arrow library\n");
        return 1;
    }
    return 0;
}
