#include "Fpga.h"

namespace zsim {

void Fpga::ProgramPin(bool high) {
    // The engine reports changes only, so a rise always follows a low.
    if (high) {
        loading_ = true;
        return;
    }
    loading_ = false;
    image_ = ImageCheck();
    decoder_.Reset();
    programmer_.ResetLogic();
}

void Fpga::ClockedOut(const uint8_t* data, size_t count) {
    if (loading_)
        image_.Feed(data, count);
}

void Fpga::Command(const uint8_t* data, size_t count, std::vector<uint8_t>& reply) {
    if (!Configured())
        return;
    for (size_t i = 0; i < count; ++i)
        decoder_.Feed(data[i], programmer_, reply);
}

} // namespace zsim
