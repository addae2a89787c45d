#include "core/thread/message_tables.h"

#include <array>

namespace ringwell {

namespace {

constexpr std::array<VsMessageCode, 8> kCodes = {{
    {kVsInvalidArgument, 20},
    {kVsFailure, 10},
    {kVsInvalidObjectState, 40},
    {kVsObjectNotReady, 50},
    {kVsObjectDejaVu, 60},
    {kVsUnableToExpand, 35},
    {kVsUnableToLookupFile, 290},
    {kVsCannotObtainFileTimes, 350},
}};

// The texts are the phone's own and are kept exactly as users have always seen them, spelling included.
constexpr std::array<VsMessageText, 40> kTexts = {{
    {20,
     "E_INVALIDARG. Detected internal failure. An invalid argument was detected as being passed to a "
     "function."},
    {10, "E_FAIL. An unspecified failure has occured."},
    {40,
     "E_VS_INVALID_OBJECT_STATE. Detected internal failure. An object was detected as being in an invalid "
     "state. Standard recovery attempted."},
    {50,
     "E_VS_OBJECT_NOT_READY. Detected internal failure. An attempt to call a method on an object was made "
     "using a method that was not available yet. Standard recovery attempted."},
    {60,
     "E_VS_OBJECT_DEJA_VU. Detected internal failure. An attempt was made to call a object method (or a "
     "related method) that was already called."},
    {30, "Unable to expand \"%s\", which might contain environment variables."},
    {35, "E_VS_UNABLE_TO_DELETE_FILE. Unable to expand environment variables."},
    {70, "Unable to delete file \"%s\"."},
    {80, "Unable to delete directory \"%s\" because search path \"%s\" was not found."},
    {90, "Unable to delete sub directory \"%s\" from directory \"%s\"."},
    {100, "Unable to delete file \"%s\" from directory \"%s\"."},
    {110, "Unable to delete directory \"%s\" because search path \"%s\" is not readable."},
    {120, "Unable to delete directory \"%s\" because of a sharing violation."},
    {130, "Unable to delete directory \"%s\" because current directory was not allowed to be changed."},
    {140, "Unable to delete directory \"%s\" and the reason is unknown."},
    {150, "Unable to create directory \"%s\"."},
    {160, "Unable to copy file from \"%s\" to \"%s\"."},
    {170, "Unable to copy directory from \"%s\" to \"%s\" because search path \"%s\" could not be read."},
    {180, "Unable to copy directory from \"%s\" to \"%s\" because directory \"%s\" could not be created."},
    {190, "Unable to copy directory from \"%s\" to \"%s\"."},
    {200, "Unable to move file from \"%s\" to \"%s\"."},
    {210, "Unable to touch file \"%s\"."},
    {220, "Unable to obtain temporary directory."},
    {230, "Unable to create temporary file name."},
    {240, "Unable to obtain current directory."},
    {250, "Unable to set current directory to \"%s\"."},
    {260, "Unable to lookup file \"%s\" because cannot obtain current directory."},
    {270, "Unable to lookup file \"%s\"."},
    {280, "Unable to lookup file \"%s\" because cannot obtain system directory."},
    {290, "Unable to lookup file."},
    {300, "Can not obtain a handle to current process."},
    {310, "Can not obtain the directory location of the running process."},
    {320, "Can not create a backup file of \"%s\" to file named \"%s\"."},
    {330, "Can not obtain system directory."},
    {340, "Can not obtain Windows directory."},
    {350, "Can not obtain file times."},
    {360, "Can not get file times for \"%s\" as file does not exist."},
    {370, "Can not get file times for \"%s\" as file cannot be openned."},
    {380, "Can not get file times for \"%s\"."},
    {390, "Can not compare file times for \"%s\" and \"%s\" because \"%s\" could not be read."},
}};

}  // namespace

std::span<const VsMessageText> VsGetMessageTextTable() { return kTexts; }

std::span<const VsMessageCode> VsGetMessageCodeTable() { return kCodes; }

std::optional<std::string_view> VsFindMessageText(std::span<const VsMessageText> table, std::uint32_t id) {
    for (const VsMessageText& entry : table)
        if (entry.id == id) return entry.text;
    return std::nullopt;
}

std::optional<std::uint32_t> VsFindMessageId(std::span<const VsMessageCode> table, std::uint32_t code) {
    for (const VsMessageCode& entry : table)
        if (entry.code == code) return entry.id;
    return std::nullopt;
}

}  // namespace ringwell
