// The row readers of snapshots: any JSON object gives a row or fails with one of the program's
// own errors (never another exception, never a crash).
#include "FuzzInput.h"
#include "data/RowJson.h"

namespace {
template <class F>
void read(F&& reader, const RowJson& json) {
    try {
        reader(json);
    } catch (const AppError&) {
        // A refusal of the program's own: what a damaged snapshot gives.
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RowJson json;
    try {
        json = RowJson::parse(data, data + size);
    } catch (const RowJson::exception&) {
        return 0;  // not JSON: the snapshot reader's target handles texts
    }
    const auto each = [&](const RowJson& j) {
        read(customerFromJson, j);
        read(contractFromJson, j);
        read(installmentRowFromJson, j);
        read(paymentFromJson, j);
        read(extraPhotoFromJson, j);
    };
    each(json);
    if (json.is_object() || json.is_array())
        for (const RowJson& inner : json) each(inner);
    return 0;
}
