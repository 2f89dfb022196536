#pragma once

#include <string_view>

namespace orvane {

// What a page asks to capture.
enum class MediaRequest { Display, Camera, Microphone, CameraAndMicrophone };
enum class MediaAnswer { Allow, Deny };

// Only the interface itself may record the screen (the desktop's own picker then asks the user
// which screen); cameras, microphones and every other page are refused without a question.
// `document_uri` is the address of the top frame's document that made the request.
[[nodiscard]] MediaAnswer answer_media_request(MediaRequest request, std::string_view document_uri);

// True for the local origin's own documents ("orvane://localhost" and paths under it), never for
// look-alike hosts such as "orvane://localhost.evil" or "orvane://localhost:1".
[[nodiscard]] bool is_local_origin_document(std::string_view uri);

}  // namespace orvane
