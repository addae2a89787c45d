/* A program of someone else's that uses the installed Hushwell: its header, its library, one frame through
 * the suppressor, and the version it reports. */
#include <hushwell.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    HUSH_EC_HANDLE handle = NULL;
    int16_t far[160] = {0};
    int16_t near[160] = {0};
    int16_t out[160];
    const char* version;
    if (argc != 2) return 2;
    if (HUSH_EC_create(&handle) != HUSH_EC_OK || handle == NULL) return 3;
    if (HUSH_EC_Init(&handle, 8000, 1, 0, 0) != HUSH_EC_OK) return 4;
    if (HUSH_EC_Apply_Farend(&handle, far, 160) != HUSH_EC_OK) return 5;
    if (HUSH_EC_Apply_Nearend(&handle, near, out, 160, 100) != HUSH_EC_OK) return 6;
    version = HUSH_EC_Get_Version(NULL);
    if (HUSH_EC_FREE(&handle) != HUSH_EC_OK) return 7;
    if (version == NULL || strcmp(version, argv[1]) != 0) {
        fprintf(stderr, "version %s, expected %s\n", version ? version : "(none)", argv[1]);
        return 8;
    }
    return 0;
}
