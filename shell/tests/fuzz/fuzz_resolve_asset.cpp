// libFuzzer target: any bytes as a path and as a whole address. Built with -DORVANE_FUZZ=ON.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../unit/FixtureAssets.h"
#include "lib/AssetServing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orvane::EmbeddedAssets assets = orvane::fixture_assets();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    orvane::ResolvedAsset resolved = orvane::resolve_asset(assets, input);
    if (!resolved.bytes)
        std::abort();  // index.html is stored: nothing may miss

    orvane::AssetResponse served =
        orvane::serve_asset(assets, std::string(orvane::kLocalOrigin) + std::string(input));
    if (served.status != 200 || served.content_type.empty())
        std::abort();
    orvane::serve_asset(assets, input);  // not even an address of ours
    (void)orvane::asset_key(input);
    (void)orvane::guess_mime_type(input, {data, size});
    return 0;
}
