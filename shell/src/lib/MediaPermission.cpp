/*
 * Answers a page's capture request: screen capture is allowed only for the local origin's own
 * documents, and every other request is denied.
 */
#include "lib/MediaPermission.h"

namespace orvane {

bool is_local_origin_document(std::string_view uri) {
    constexpr std::string_view kOrigin = "orvane://localhost";
    if (!uri.starts_with(kOrigin))
        return false;
    const std::string_view rest = uri.substr(kOrigin.size());
    // The origin must be followed by nothing or by '/', '?' or '#', which ends the authority.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

MediaAnswer answer_media_request(MediaRequest request, std::string_view document_uri) {
    if (request == MediaRequest::Display && is_local_origin_document(document_uri))
        return MediaAnswer::Allow;
    return MediaAnswer::Deny;
}

}  // namespace orvane
