#pragma once
// Base64 text of the three built-in images; the definitions are generated when the program is built.

namespace tess::embedded {
extern const char *const iconBase64;
extern const char *const logoBase64;
extern const char *const qrCodeBase64;
} // namespace tess::embedded
