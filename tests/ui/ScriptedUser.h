// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays the user on the modal forms a command opens, one scripted step per form.

#include "Common/Gui/Modal.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace TestSupport {

using Step = std::function<void(QDialog&)>;

// Plays the user: each modal form shown takes the next step. A form shown after the last
// step is closed with its close box, so a wrong count cannot hang the test.
class ScriptedUser {
public:
    explicit ScriptedUser(std::vector<Step> steps) : steps_(steps.begin(), steps.end())
    {
        Gui::SetModalDriverForTesting([this](QDialog& form) {
            shownForms.push_back(form.objectName());
            if (steps_.empty()) {
                ADD_FAILURE() << "unexpected form " << form.objectName().toStdString();
                form.close();
                return;
            }
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(form);
        });
    }
    ~ScriptedUser() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left unplayed"; }

    QStringList shownForms;

private:
    std::deque<Step> steps_;
};

inline Step press(const char* button)
{
    return [button](QDialog& form) {
        auto* b = form.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
}

} // namespace TestSupport
