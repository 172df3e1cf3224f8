# The small toolkit every module uses: queues, delayed work, clock, generations.
vanto_library(vanto_core_kit
  SOURCES
    core/Services/MainQueue.cpp
    core/Services/SerialQueue.cpp
    core/Services/Clock.cpp
    core/Services/DelayedWorkItem.cpp
    core/Services/Scheduler.cpp
    core/Services/PublishedProperty.h
  DEPS Qt6::Core)

vanto_test(core_kit_tests
  SOURCES
    tests/core/Services/SerialQueueTest.cpp
    tests/core/Services/SchedulerTest.cpp
  DEPS vanto_core_kit)

vanto_test(test_wait_tests
  SOURCES tests/support/WaitTest.cpp
  DEPS Qt6::Core)

vanto_test(test_display_tests
  SOURCES tests/support/XvfbServerTest.cpp
  LABELS x11
  DEPS Qt6::Gui)

vanto_test(private_bus_tests
  SOURCES tests/support/PrivateSessionBusTest.cpp
  LABELS dbus
  DEPS Qt6::DBus)
