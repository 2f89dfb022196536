"""Stand-in of the platform service: accounts, SMS login, points, orders, platform configuration."""
