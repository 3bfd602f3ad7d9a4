#include "station/core/inputtext.h"

#include "common/textscreen/textscreen.h"

namespace station {

std::string InputText;

void UpcaseInputText() { InputText = textscreen::UpcaseName(InputText); }

}  // namespace station
