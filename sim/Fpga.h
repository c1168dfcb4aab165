#pragma once
// The programmer's FPGA: loaded over the MPSSE engine after a pulse on its program
// pin, then it decodes the command stream. Until an intact image is in, it ignores
// the command stream.
#include "CommandDecoder.h"
#include "ImageCheck.h"
#include "MpsseEngine.h"
#include "Programmer.h"

namespace zsim {

class Fpga : public MpsseWiring {
  public:
    void ProgramPin(bool high) override;
    void ClockedOut(const uint8_t* data, size_t count) override;

    bool Configured() const { return loading_ && image_.Intact(); }
    void Command(const uint8_t* data, size_t count, std::vector<uint8_t>& reply);
    Programmer& GetProgrammer() { return programmer_; }
    const Programmer& GetProgrammer() const { return programmer_; }

  private:
    bool loading_ = false; // the program pin rose after a low: image bytes count
    ImageCheck image_;
    CommandDecoder decoder_;
    Programmer programmer_;
};

} // namespace zsim
