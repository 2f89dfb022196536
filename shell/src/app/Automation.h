#pragma once

namespace orvane::app {

class Application;

// Lets a WebDriver session take control: allows automation on the web context, answers the
// session's start with the application's name and version, and hands the session the main
// window's view (created controlled by automation) when it asks for a browsing context.
// Only called when the driver's launch flag is present.
void enable_automation(Application& app);

}  // namespace orvane::app
