#pragma once

#include "lib/access/Resources.h"

namespace orvane::app {

// Images for the image group, decoded by GdkPixbuf into RGBA rows.
class PixbufDecoder final : public access::ImageDecoder {
public:
    Result<access::DecodedImage> decode(std::string_view bytes) override;
    Result<access::DecodedImage> decode_file(const std::string& path) override;
};

}  // namespace orvane::app
