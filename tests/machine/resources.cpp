// The program's resources of type "UPDATE": integer id 102, the package
// (machine.updateResource), and 103, the integrity record
// (machine.integrityResource). Types are compared without regard to case; a
// name is an integer id (MAKEINTRESOURCEA) or its "#102" text form.
#include "platform/posix/layer.h"
#include "tests/machine/machine.h"

#include <cstdlib>

namespace {

using ResourceSlot = std::optional<std::vector<uint8_t>>;

// The slot that holds the resource of this name, or null for another name.
ResourceSlot* SlotNamed(LPCSTR name) {
    const uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name)
                         : name[0] == '#'     ? static_cast<uintptr_t>(std::atoi(name + 1))
                                              : 0;
    auto& machine = machine::TheMachine();
    switch (id) {
    case 102:
        return &machine.updateResource;
    case 103:
        return &machine.integrityResource;
    default:
        return nullptr;
    }
}

bool AnyUpdateResource() {
    const auto& machine = machine::TheMachine();
    return machine.updateResource || machine.integrityResource;
}

const std::vector<uint8_t>* Resource(HRSRC resource) {
    auto& machine = machine::TheMachine();
    auto* slot = reinterpret_cast<ResourceSlot*>(resource);
    if ((slot != &machine.updateResource && slot != &machine.integrityResource) || !*slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &**slot;
}

} // namespace

HRSRC FindResourceA(HMODULE /*module*/, LPCSTR name, LPCSTR type) {
    if (layer::InjectedFailure("FindResourceA")) {
        return nullptr;
    }
    if (type == nullptr || name == nullptr || IS_INTRESOURCE(type) ||
        !layer::EqualsNoCase(type, "UPDATE") || !AnyUpdateResource()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    ResourceSlot* slot = SlotNamed(name);
    if (slot == nullptr || !*slot) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(slot);
}

DWORD SizeofResource(HMODULE /*module*/, HRSRC resource) {
    if (layer::InjectedFailure("SizeofResource")) {
        return 0;
    }
    const auto* data = Resource(resource);
    return data == nullptr ? 0 : static_cast<DWORD>(data->size());
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC resource) {
    if (layer::InjectedFailure("LoadResource")) {
        return nullptr;
    }
    static uint8_t empty = 0;
    auto* data = Resource(resource);
    if (data == nullptr) {
        return nullptr;
    }
    return data->empty() ? &empty : const_cast<uint8_t*>(data->data());
}

LPVOID LockResource(HGLOBAL resource) {
    if (layer::InjectedFailure("LockResource")) {
        return nullptr;
    }
    return resource;
}
