/*
 * Supplies expat with byte maps for single-byte encodings it cannot read itself, building each map
 * with an ICU converter opened by the declared name. A name that is empty, unknown to ICU or
 * multibyte is refused, and the name is recorded when a place for it was given.
 */
#include "fetch/XmlEncoding.hpp"

#include <unicode/ucnv.h>

#include <array>
#include <memory>

namespace korvane::XmlEncoding {

namespace {

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// expat asks for the character of each of the 256 byte values; ICU's converter answers.
int XMLCALL mapSingleByteEncoding(void* refused, const XML_Char* name, XML_Encoding* info) {
    const auto refuse = [&] {
        // refused is the pointer that was passed to acceptSingleByteEncodings.
        if (refused != nullptr) {
            *static_cast<std::optional<std::string>*>(refused) = name;
        }
        return XML_STATUS_ERROR;
    };
    UErrorCode status = U_ZERO_ERROR;
    // An empty name would open ICU's default converter.
    const Converter converter(*name ? ucnv_open(name, &status) : nullptr);
    // A limit of one byte per character rules out multibyte encodings, which a 256-entry map
    // cannot describe.
    if (!converter || U_FAILURE(status) || ucnv_getMaxCharSize(converter.get()) != 1) {
        return refuse();
    }
    // With the stop callback, a byte that cannot be mapped fails instead of turning into a
    // substitute character, so it ends up as -1 below.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = char(byte);
        std::array<UChar, 4> out{};
        UErrorCode byteStatus = U_ZERO_ERROR;
        const int32_t length =
            ucnv_toUChars(converter.get(), out.data(), int32_t(out.size()), &in, 1, &byteStatus);
        const bool single = U_SUCCESS(byteStatus) && length == 1 && !U16_IS_SURROGATE(out[0]);
        info->map[byte] = single ? int(out[0]) : -1; // -1: not a character of this encoding
    }
    // Each entry is either a single character or -1, so expat needs no conversion function and no
    // data.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    // status reflects only opening the converter and setting its callback; a failure on a single
    // byte has already become -1.
    return U_SUCCESS(status) ? XML_STATUS_OK : refuse();
}

} // namespace

void acceptSingleByteEncodings(XML_Parser parser, std::optional<std::string>* refused) {
    XML_SetUnknownEncodingHandler(parser, &mapSingleByteEncoding, refused);
}

} // namespace korvane::XmlEncoding
