#include "station/core/inputtext.h"

#include "common/textscreen/textscreen.h"

namespace station {

void UpcaseInputText() { InputText = textscreen::UpcaseName(InputText); }

}  // namespace station
