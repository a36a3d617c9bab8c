// Store replies as the client decodes them: every model, under the reply rule that refuses lists
// longer than any the store shows and reads the error reply; a value or an error, never a crash.
#include "fuzzinput.h"
#include "storeapi.h"

namespace {

template<typename Model> void decodeAs(const StoreReplyOutcome &outcome)
{
    (void)StoreAPI::decodeResponse<Model>(outcome);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StoreReplyOutcome outcome;
    outcome.status = 200;
    outcome.data = fuzzinput::bytes(data, size);
    decodeAs<StoreCatalogPage>(outcome);
    decodeAs<StoreThemeDetail>(outcome);
    decodeAs<StorePurchaseList>(outcome);
    decodeAs<StoreCheckoutSession>(outcome);
    decodeAs<StoreOrderStatus>(outcome);
    decodeAs<URLResponse2>(outcome);
    decodeAs<SimpleOK>(outcome);
    decodeAs<VendorStatus>(outcome);
    decodeAs<VendorOnboarding>(outcome);
    decodeAs<VendorListingList>(outcome);
    decodeAs<VendorPublishResult>(outcome);
    (void)storeapidetail::serverError(outcome.data);
    return 0;
}
