class ApiError(Exception):
    """A refusal: HTTP status plus the `detail` text the client shows."""

    def __init__(self, status: int, detail: str, headers: dict[str, str] | None = None) -> None:
        super().__init__(detail)
        self.status = status
        self.detail = detail
        self.headers = headers or {}
