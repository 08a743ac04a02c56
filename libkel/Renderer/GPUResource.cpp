/*
 * Each GPU half starts with a null handle.
 */
#include "Renderer/GPUResource.h"

namespace Kel {

GPUResource::GPUResource() : fHandle(nullptr) {}

GPUResource::~GPUResource() {}

} // namespace Kel
