// Fuzzes the hand-off record reader: the first byte gives the record's kind, the next two
// a size that may differ from what is there, the rest the bytes sent. A path comes out
// only from a record of ours, whole, ending at the first NUL inside its stated size or
// at that size.
// sources: window/handoff_record.cpp
// flags: -Itests/fuzz/shim
#include "window/handoff_record.h"
#include "tests/fuzz/fuzz_check.h"
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    // The bytes lie in a block of exactly their size, so a read past them is caught.
    std::vector<uint8_t> sent(data + 3, data + size);
    COPYDATASTRUCT record = {};
    record.dwData = data[0] % 4;
    uint32_t stated = data[1] | (data[2] << 8);
    record.cbData = stated <= sent.size() ? stated : static_cast<DWORD>(sent.size());
    if (data[0] & 0x80) record.cbData = stated > 0xff00 ? kMaxHandoffBytes + (stated & 7) : record.cbData;
    record.lpData = sent.empty() ? nullptr : sent.data();
    if (record.cbData > sent.size()) {
        sent.resize(record.cbData);   // a stated size past the bytes: the record as the sender made it
        record.lpData = sent.data();
    }
    WString path = ReadHandoffRecord(&record);
    if (path.empty()) return 0;
    FUZZ_CHECK(record.dwData == HANDOFF_FIRST_FILE || record.dwData == HANDOFF_MORE_FILE);
    FUZZ_CHECK(record.cbData <= kMaxHandoffBytes);
    size_t chars = record.cbData / sizeof(WCHAR);
    FUZZ_CHECK(path.size() <= chars);
    FUZZ_CHECK(path.find(WCHAR(0)) == WString::npos);
    FUZZ_CHECK(memcmp(path.data(), record.lpData, path.size() * sizeof(WCHAR)) == 0);
    FUZZ_CHECK(path.size() == chars || static_cast<const WCHAR*>(record.lpData)[path.size()] == 0);
    return 0;
}
