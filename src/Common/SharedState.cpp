#include "Common/SharedState.h"

namespace Common {

std::uint8_t EditCancelled = 0;
std::uint8_t DelResult = 0;
std::uint8_t CurResult = 0;

bool Form2Created = false;
bool Form3Created = false;
bool FormEditCreated = false;
bool FormAddCreated = false;
bool AboutBoxCreated = false;

} // namespace Common
