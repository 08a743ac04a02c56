-- A table view of 1,000 rows kept scrolling: the list is flung up and down
-- again every second, so rows keep scrolling in (rendered by the game) and
-- out (removed) every frame.
local widget = require( "widget" )

local function onRowRender( event )
	local row = event.row
	local text = display.newText( { parent = row, text = "Row " .. row.index, x = 16, y = 20, fontSize = 14 } )
	text.anchorX = 0
	text:setFillColor( 0 )
end

local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 480, onRowRender = onRowRender } )
for i = 1, 1000 do
	list:insertRow( { rowHeight = 40 } )
end

local down = true
local function fling()
	list:scrollToY( { y = down and -38000 or 0, time = 1000 } )
	down = not down
end
fling()
timer.performWithDelay( 1000, fling, 0 )
