/*
 * Decodes images with GdkPixbuf, either from bytes in memory through a loader or from a file, and
 * hands either result to to_rgba. That helper turns the pixbuf into tightly packed 8-bit RGBA rows
 * with no row padding.
 */
#include "app/PixbufDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace orvane::app {

namespace {

Result<access::DecodedImage> to_rgba(GdkPixbuf* source) {
    // Always yields a new pixbuf with an alpha channel, owned here by g_autoptr; FALSE means no
    // colour is made transparent.
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
    // The copy below assumes exactly 4 bytes of 8 bits per pixel, so any other layout is refused.
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) != 4)
        return Error::from_message("cannot convert the image to RGBA");
    access::DecodedImage image;
    image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    // Rows may be padded: with width 3 a row has 12 bytes of pixels but a stride of, say, 16, so
    // each row is copied on its own and its padding left out.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image.rgba.reserve(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t row = 0; row < image.height; ++row)
        image.rgba.append(reinterpret_cast<const char*>(pixels + std::size_t(row) * stride),
                          std::size_t{image.width} * 4);
    return image;
}

}  // namespace

Result<access::DecodedImage> PixbufDecoder::decode(std::string_view bytes) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    g_autoptr(GError) error = nullptr;
    // Both steps must succeed; close is where a truncated image is reported. Without a GError the
    // message says "unknown format".
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                 &error) ||
        !gdk_pixbuf_loader_close(loader, &error))
        return Error::from_message(std::string("cannot decode the image: ") +
                                   (error ? error->message : "unknown format"));
    // The loader owns this pixbuf; to_rgba copies its pixels before the loader is freed on return.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf)
        return Error::from_message("cannot decode the image");
    return to_rgba(pixbuf);
}

Result<access::DecodedImage> PixbufDecoder::decode_file(const std::string& path) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf)
        return Error::from_message("cannot read the image " + path + ": " +
                                   (error ? error->message : "unknown format"));
    return to_rgba(pixbuf);
}

}  // namespace orvane::app
