/*
 * Implements the shared resource table and two command groups on top of it: resources closes ids,
 * and image creates pixel buffers and reads them back. Each table method takes the single mutex,
 * so handlers sharing the table may call it from different threads. Images enter only through
 * Image::create, which checks sizes before the table hands out an id.
 */
#include "lib/access/Resources.h"

#include "lib/access/Encoding.h"

namespace orvane::access {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
    std::lock_guard guard(m_mutex);
    // The post-increment hands out the current counter and then advances it, so erased ids are
    // never given out again.
    const std::uint32_t rid = m_next++;
    m_resources.emplace(rid, std::move(resource));
    return rid;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
    std::lock_guard guard(m_mutex);
    const auto it = m_resources.find(rid);
    // An unknown or closed id gives null rather than an error; callers turn that into their own
    // message.
    return it == m_resources.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::uint32_t rid) {
    std::lock_guard guard(m_mutex);
    return m_resources.erase(rid) > 0;
}

std::size_t ResourceTable::size() const {
    std::lock_guard guard(m_mutex);
    return m_resources.size();
}

std::optional<CommandResult> ResourcesCommands::handle(const Call& call) {
    if (call.command != "close")
        return std::nullopt;
    auto rid = TRY(u32_arg(call.args, "rid"));
    if (!m_table->close(rid))
        return fail("resource not found: " + std::to_string(rid));
    return reply(Json());
}

Result<std::shared_ptr<Image>> Image::create(std::string rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return Error::from_message("invalid image size " + std::to_string(width) + " x " +
                                   std::to_string(height));
    // The expected size is computed in 64 bits before the comparison; for example, a 2 × 3 image
    // needs 24 bytes.
    const std::uint64_t expected = std::uint64_t{width} * height * 4;
    if (rgba.size() != expected)
        return Error::from_message("expected " + std::to_string(expected) + " bytes of RGBA for " +
                                   std::to_string(width) + " x " + std::to_string(height) + ", got " +
                                   std::to_string(rgba.size()));
    return std::shared_ptr<Image>(new Image(std::move(rgba), width, height));
}

Result<std::string> bytes_arg(const Call& call, std::string_view name) {
    // A raw-bytes body wins over the named argument, which is then not read.
    if (call.raw)
        return *call.raw;
    auto text = string_arg(call.args, name);
    if (!text)
        return Error::from_message("invalid args `" + std::string(name) + "`: expected base64 text");
    auto bytes = base64_decode(text.value());
    if (!bytes)
        return Error::from_message("invalid args `" + std::string(name) + "`: expected base64 text");
    return std::move(*bytes);
}

std::optional<CommandResult> ImageCommands::handle(const Call& call) {
    const std::string_view command = call.command;
    auto add = [&](Result<std::shared_ptr<Image>> image) -> CommandResult {
        // TRY inside the lambda returns the creation error as this call's answer, so the table
        // gets an id only for a valid image.
        return reply(m_table->add(TRY(std::move(image))));
    };
    auto add_decoded = [&](Result<DecodedImage> decoded) -> CommandResult {
        DecodedImage d = TRY(std::move(decoded));
        return add(Image::create(std::move(d.rgba), d.width, d.height));
    };

    if (command == "new") {
        auto rgba = TRY(bytes_arg(call, "rgba"));
        auto width = TRY(u32_arg(call.args, "width"));
        auto height = TRY(u32_arg(call.args, "height"));
        return add(Image::create(std::move(rgba), width, height));
    }
    if (command == "from_bytes") {
        if (!m_decoder)
            return fail("image decoding is not available");
        auto bytes = TRY(bytes_arg(call, "bytes"));
        return add_decoded(m_decoder->decode(bytes));
    }
    if (command == "from_path") {
        if (!m_decoder)
            return fail("image decoding is not available");
        auto path = TRY(string_arg(call.args, "path"));
        if (path.find('\0') != std::string::npos)
            return fail("invalid args `path`: the path holds a NUL character");
        return add_decoded(m_decoder->decode_file(path));
    }
    if (command == "rgba" || command == "size") {
        auto rid = TRY(u32_arg(call.args, "rid"));
        // get_as also gives null for an id that holds another kind of resource, such as a menu, so
        // that case also answers "image not found".
        auto image = m_table->get_as<Image>(rid);
        if (!image)
            return fail("image not found: " + std::to_string(rid));
        if (command == "rgba")
            return reply_bytes(image->rgba());
        return reply(Json::object().set("width", image->width()).set("height", image->height()));
    }
    return std::nullopt;
}

}  // namespace orvane::access
