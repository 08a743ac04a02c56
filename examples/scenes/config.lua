-- The content area is written for an upright phone (320 x 480); the
-- landscape orientation of build.settings turns it to 480 x 320.
application =
{
	content =
	{
		width = 320,
		height = 480,
		scale = "letterbox",
		fps = 60,
	},
}
