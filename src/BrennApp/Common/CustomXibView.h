// Views that used to come from an interface file named after their class now build
// their content in their constructor; loadFromXib keeps the one way to make them.
#pragma once

#include <QWidget>

#include <type_traits>

template<class View>
class CustomXibView
{
public:
    /// A new view of the adopting class, owned by parent (or by the caller without one).
    static View* loadFromXib(QWidget* parent = nullptr)
    {
        static_assert(std::is_base_of_v<QWidget, View>, "CustomXibView adopters are widgets");
        return new View(parent);
    }
};
