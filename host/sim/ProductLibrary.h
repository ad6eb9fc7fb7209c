#pragma once
// The product library as the HAL sees it: loaded with dlopen, so that its
// static initialisers register the providers; its hooks found with dlsym.
#include <string>

namespace camsim {

// Loads libkelocam_customer.so from beside camsim (or from $CAMSIM_CUSTOMER_LIB);
// false with a message when it cannot be loaded.
bool loadProduct(std::string* error);
bool productLoaded();
// A symbol of the product by its (mangled) name; null when absent.
void* productSymbol(const char* name);

template <class Fn>
Fn productFunction(const char* mangledName) {
    return reinterpret_cast<Fn>(productSymbol(mangledName));
}

}  // namespace camsim
