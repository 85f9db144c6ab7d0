// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ownership of the secondary forms (current reminder, edit, About, add, delete), which their
// units make when first needed, and of the printer, made when first used.

namespace Unit1 {

// Whatever has been made goes when this goes: declared after the application object, it
// takes the forms and the printer down before that object does.
class SecondaryForms {
public:
    SecondaryForms() = default;
    SecondaryForms(const SecondaryForms&) = delete;
    SecondaryForms& operator=(const SecondaryForms&) = delete;
    ~SecondaryForms() { DestroyAll(); }

    // Deletes every form made so far and clears its created-flag, and drops the printer.
    static void DestroyAll();
};

} // namespace Unit1
