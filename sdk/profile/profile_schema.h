// The JSON Schema (draft 4) every loaded profile document must satisfy. Members it does not
// list are allowed.
#pragma once

extern const char kProfileSchema[];
