# base/: the runtime pieces every layer uses: queues, delayed work, clock, generations, results.
vanto_library(vanto_base
  SOURCES
    base/MainQueue.cpp
    base/SerialQueue.cpp
    base/ThreadStarter.cpp
    base/SharedPoolThreads.cpp
    base/LongJobPool.cpp
    base/MallocArenas.cpp
    base/AbandonableWorkers.cpp
    base/ExitDeadline.cpp
    base/Clock.cpp
    base/DelayedWorkItem.cpp
    base/Scheduler.cpp
    base/FreedMemory.cpp
    base/PublishedProperty.h
  DEPS Qt6::Core)

vanto_test(base_tests
  SOURCES
    tests/base/SerialQueueTest.cpp
    tests/base/SchedulerTest.cpp
    tests/base/AbandonableWorkersTest.cpp
    tests/base/ExitDeadlineTest.cpp
    tests/base/FreedMemoryTest.cpp
    tests/base/SharedPoolThreadsTest.cpp
  DEPS vanto_base)

vanto_test(test_wait_tests
  SOURCES tests/support/WaitTest.cpp
  DEPS Qt6::Core)

vanto_test(test_display_tests
  SOURCES tests/support/XvfbServerTest.cpp
  LABELS x11
  DEPS Qt6::Gui)

# A failing assertion inside a running menu ends the menu's loop.
vanto_test(popup_menu_driver_tests
  SOURCES tests/support/PopupMenuDriverTest.cpp
  LABELS widgets
  DEPS Qt6::Widgets)

vanto_test(private_bus_tests
  SOURCES tests/support/PrivateSessionBusTest.cpp
  LABELS dbus
  DEPS Qt6::DBus)
