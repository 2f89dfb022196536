#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lib/access/Command.h"

namespace orvane::access {

// Something a page holds by a resource id (an image, a menu, a menu item).
class Resource {
public:
    virtual ~Resource() = default;
};

// Resource ids → resources. Ids start at 1 and are never reused.
class ResourceTable {
public:
    std::uint32_t add(std::shared_ptr<Resource> resource);
    std::shared_ptr<Resource> get(std::uint32_t rid) const;
    template <class T>
    std::shared_ptr<T> get_as(std::uint32_t rid) const {
        return std::dynamic_pointer_cast<T>(get(rid));
    }
    bool close(std::uint32_t rid);  // false when there was none
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, std::shared_ptr<Resource>> m_resources;
    std::uint32_t m_next = 1;
};

// The resources group: close {"rid"} → null (an error for an unknown id).
class ResourcesCommands final : public CommandHandler {
public:
    explicit ResourcesCommands(std::shared_ptr<ResourceTable> table) : m_table(std::move(table)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    std::shared_ptr<ResourceTable> m_table;
};

// Straight RGBA, 8 bits a channel, rows from the top.
class Image final : public Resource {
public:
    static constexpr std::uint32_t kMaxSide = 16384;
    static Result<std::shared_ptr<Image>> create(std::string rgba, std::uint32_t width, std::uint32_t height);

    const std::string& rgba() const { return m_rgba; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }

private:
    Image(std::string rgba, std::uint32_t width, std::uint32_t height)
        : m_rgba(std::move(rgba)), m_width(width), m_height(height) {}
    std::string m_rgba;
    std::uint32_t m_width, m_height;
};

struct DecodedImage {
    std::string rgba;
    std::uint32_t width = 0, height = 0;
};

// Picture decoding (PNG and what else the platform reads); the GTK layer provides it.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    virtual Result<DecodedImage> decode(std::string_view bytes) = 0;
    virtual Result<DecodedImage> decode_file(const std::string& path) = 0;
};

// The image group:
//   new {"rgba": base64, "width", "height"} → rid;
//   from_bytes {"bytes": base64} (or a raw-bytes body) → rid;  from_path {"path"} → rid;
//   rgba {"rid"} → the pixels as raw bytes;  size {"rid"} → {"width","height"}.
// Without a decoder, from_bytes and from_path fail.
class ImageCommands final : public CommandHandler {
public:
    ImageCommands(std::shared_ptr<ResourceTable> table, std::shared_ptr<ImageDecoder> decoder)
        : m_table(std::move(table)), m_decoder(std::move(decoder)) {}
    std::optional<CommandResult> handle(const Call& call) override;

private:
    std::shared_ptr<ResourceTable> m_table;
    std::shared_ptr<ImageDecoder> m_decoder;
};

// The bytes of argument `name`: base64 text; a raw-bytes body stands for it when present.
Result<std::string> bytes_arg(const Call& call, std::string_view name);

}  // namespace orvane::access
