-- widget.newSearchField: a search field over a native text field. This
-- build has no native text fields, so the constructor says so.
local M = {}

function M.new( options, theme )
	local widget = require( "widget" )
	error( "widget.newSearchField: native text fields are missing from this build, so a search field cannot be made", widget._callerLevel( 2 ) )
end

return M
