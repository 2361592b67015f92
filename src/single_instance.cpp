#include "single_instance.h"

#include <cstdint>

wxString SingleInstance::ClaimName(const wxString& realPath)
{
    // FNV-1a over the path's bytes: the same on every run, short enough for a socket's name.
    uint64_t hash = 1469598103934665603ull;
    const wxScopedCharBuffer bytes = realPath.utf8_str();
    for (size_t i = 0; i < bytes.length(); ++i)
    {
        hash ^= static_cast<unsigned char>(bytes.data()[i]);
        hash *= 1099511628211ull;
    }
    return wxString::Format("%016llx", static_cast<unsigned long long>(hash));
}
