// The station's shared scratch text, filled and upper-cased in place by dialogs and loaders.
#pragma once

#include <string>

namespace station {

constexpr unsigned kInputTextMax = 255;

extern std::string InputText;  // at most 255 characters

// Upper-cases InputText in place by the text screen's rule (a..} and the three national letters).
void UpcaseInputText();

}  // namespace station
