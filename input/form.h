// Form reader (FORM_READ).  Stub: the input layer fills it.
#pragma once
namespace wi {
struct FormState {};
}
