#pragma once
// The object a panel written in QML answers through: called once, then
// destroyed with the panel.

#include <QObject>
#include <QVariant>

#include <functional>
#include <utility>

namespace morvane::ui::shell {

class DialogReply : public QObject {
    Q_OBJECT

public:
    explicit DialogReply(std::function<void(const QVariant&)> on_answer) : on_answer_(std::move(on_answer)) {}

    Q_INVOKABLE void answer(const QVariant& value);

private:
    std::function<void(const QVariant&)> on_answer_;
    bool answered_ = false;
};

}  // namespace morvane::ui::shell
